#pragma once

#include "KesSceneEntity.h"
#include "KesVector3.h"

namespace Kestrune {

class Mesh;

/// A straight line in a scene, either between two fixed points or between two entities, which
/// it follows wherever they move. The line ignores its parent's matrix: its end points are in
/// world space (transformed only by the line's own matrix).
class SceneLine : public SceneEntity {
public:
	/// A line from start to end, world space.
	SceneLine(Vector3 start, Vector3 end);
	/// A line from first's world position to second's, taken at every draw.
	/// @param first, second Not owned; must outlive the line (or be reset to null first).
	SceneLine(SceneEntity *first, SceneEntity *second);
	/// Deletes the line's mesh; the entities are left alone.
	virtual ~SceneLine();

	/// Draws the line with the entity's renderer, untextured, in its combined colour.
	void Render() override;

	/// World space; used while the line does not join two entities.
	void setStart(Vector3 newStart) { start = newStart; }
	void setEnd(Vector3 newEnd) { end = newEnd; }

	Vector3 start;
	Vector3 end;
	/// Not owned. The line follows the two entities only while both are set.
	SceneEntity *entity1;
	/// Not owned.
	SceneEntity *entity2;
	/// Pixels.
	double lineWidth;
	bool lineSmooth;

protected:
	/// Owned: one polygon of two vertices, drawn as lines.
	Mesh *mesh;

private:
	void buildMesh();
};

} // namespace Kestrune
