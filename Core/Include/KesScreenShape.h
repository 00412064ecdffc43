#pragma once

#include "KesColor.h"
#include "KesScreenMesh.h"

namespace Kestrune {

class Polygon;

/// A screen mesh that builds its own geometry: a rectangle, an ellipse or a free polygon,
/// centred on the entity's position, with an optional outline (stroke) and an optional
/// two-colour gradient. Shapes are in centre mode.
class ScreenShape : public ScreenMesh {
public:
	static constexpr int SHAPE_RECT = 1;
	static constexpr int SHAPE_CIRCLE = 2;
	static constexpr int SHAPE_CUSTOM = 4;

	/// @param option1 width, screen units.
	/// @param option2 height, screen units.
	/// @param option3 ellipse segment count (0 or less: one segment per degree).
	/// @param option4 stored and copied only.
	ScreenShape(int shapeType, double option1, double option2, double option3, double option4);
	virtual ~ScreenShape();

	/// The fill, then, with `strokeEnabled`, the mesh's outline drawn in line mode in
	/// `strokeColor` (not multiplied by the entity colour).
	void Render() override;
	/// A new shape with this shape's settings; the caller owns it. A custom polygon's points
	/// are not copied.
	Entity *Clone(bool deepClone, bool ignoreEditorOnly) override;
	/// The screen entity settings, then the shape settings (see `operator=`); the clone ends in
	/// centre mode.
	void applyClone(Entity *clone, bool deepClone, bool ignoreEditorOnly) override;

	/// The shape part of a clone: stroke width, type, size (and hit box), option3, option4,
	/// lineSmooth, stroke colour and stroke switch; rebuilds the mesh and sets centre mode.
	ScreenShape &operator=(const ScreenShape &other);
	ScreenShape(const ScreenShape &) = delete;

	/// Stores the type (SHAPE_*) and rebuilds the mesh.
	void setShapeType(unsigned int type);
	int getShapeType() const { return shapeType; }
	/// New size in screen units; the hit box follows. A rectangle moves its four vertices in
	/// place (corners on whole units); other types rebuild their mesh.
	void setShapeSize(double newWidth, double newHeight);
	/// Appends the point (x, y) to the custom polygon; ignored unless the type is SHAPE_CUSTOM.
	void addShapePoint(double x, double y);
	/// Per-vertex colours: an ellipse's hub gets colour 1 and its rim colour 2; a rectangle's top
	/// edge colour 1 and its bottom edge colour 2. Components 0..1.
	void setGradient(double r1, double g1, double b1, double a1, double r2, double g2, double b2, double a2);
	void clearGradient();
	/// Pixels.
	void setStrokeWidth(double width) { strokeWidth = width; }
	void setStrokeColor(double r, double g, double b, double a) { strokeColor.setColor(r, g, b, a); }

	/// Clears the mesh and builds the geometry of `shapeType` at the entity's width and height.
	void buildShapeMesh();

	bool strokeEnabled;
	Color strokeColor;
	/// Pixels.
	double strokeWidth;
	/// Width, height, ellipse segment count and a free value (see the constructor).
	double option1;
	double option2;
	double option3;
	double option4;
	/// The polygon of a custom shape; owned by the mesh; null for the other types.
	Polygon *customShapePolygon;
	int shapeType;
};

} // namespace Kestrune
