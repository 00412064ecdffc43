#pragma once

#include "KesMesh.h"

namespace Kestrune {

/// A GPU copy of a mesh in five ARB vertex buffers: positions (3 floats per vertex), texture
/// coordinates (2), normals (3), tangents (3) and colours (4). Owned by the mesh it was given
/// to; deleting it releases the buffers (the current GL context must be the one it was made in).
class OpenGLVertexBuffer : public VertexBuffer {
public:
	/// Reads the mesh (not kept) polygon by polygon and uploads its vertices.
	explicit OpenGLVertexBuffer(Mesh *mesh);
	virtual ~OpenGLVertexBuffer();

	OpenGLVertexBuffer(const OpenGLVertexBuffer &) = delete;
	OpenGLVertexBuffer &operator=(const OpenGLVertexBuffer &) = delete;

	unsigned int getVertexBufferID() const { return vertexBufferID; }
	unsigned int getTextCoordBufferID() const { return texCoordBufferID; }
	unsigned int getNormalBufferID() const { return normalBufferID; }
	unsigned int getColorBufferID() const { return colorBufferID; }
	unsigned int getTangentBufferID() const { return tangentBufferID; }

protected:
	unsigned int vertexBufferID = 0;
	unsigned int texCoordBufferID = 0;
	unsigned int normalBufferID = 0;
	unsigned int colorBufferID = 0;
	unsigned int tangentBufferID = 0;
};

} // namespace Kestrune
