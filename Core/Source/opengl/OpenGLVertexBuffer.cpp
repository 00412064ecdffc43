/*
 * Flattens a mesh's polygons into five parallel float arrays (positions, texture coordinates,
 * normals, tangents and colours) and uploads each one into its own static GL array buffer. The
 * destructor frees all five buffers. Entry i of every array belongs to the same polygon corner,
 * and corners are visited polygon by polygon. No index buffer is built, so a corner shared by
 * several polygons is repeated.
 */
#include "KesOpenGLVertexBuffer.h"

#include "KesPolygon.h"
#include "KesVertex.h"

#include <epoxy/gl.h>

#include <vector>

namespace Kestrune {

namespace {

// Creates a buffer name, binds it to the array target and fills it, leaving it bound. An empty
// vector still gets a name, with zero-size storage and a null data pointer.
GLuint uploadArray(const std::vector<GLfloat> &data) {
	GLuint name = 0;
	glGenBuffersARB(1, &name);
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
	glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(data.size() * sizeof(GLfloat)),
		data.empty() ? nullptr : data.data(), GL_STATIC_DRAW_ARB);
	return name;
}

} // namespace

OpenGLVertexBuffer::OpenGLVertexBuffer(Mesh *mesh) {
	meshType = mesh->getMeshType();

	std::vector<GLfloat> positions, texCoords, normals, tangents, colors;
	for (unsigned int p = 0; p < mesh->getPolygonCount(); p++) {
		Polygon *polygon = mesh->getPolygon(p);
		for (unsigned int v = 0; v < polygon->getVertexCount(); v++) {
			Vertex *vertex = polygon->getVertex(v);
			positions.insert(positions.end(), {static_cast<GLfloat>(vertex->x), static_cast<GLfloat>(vertex->y),
				static_cast<GLfloat>(vertex->z)});
			texCoords.insert(texCoords.end(),
				{static_cast<GLfloat>(vertex->texCoord.x), static_cast<GLfloat>(vertex->texCoord.y)});
			// When the polygon does not use vertex normals, every corner gets the polygon's face
			// normal.
			const Vector3 &n = polygon->useVertexNormals ? vertex->normal : polygon->normal;
			normals.insert(normals.end(), {static_cast<GLfloat>(n.x), static_cast<GLfloat>(n.y),
				static_cast<GLfloat>(n.z)});
			tangents.insert(tangents.end(), {static_cast<GLfloat>(vertex->tangent.x),
				static_cast<GLfloat>(vertex->tangent.y), static_cast<GLfloat>(vertex->tangent.z)});
			const Color &c = vertex->vertexColor;
			colors.insert(colors.end(), {static_cast<GLfloat>(c.r), static_cast<GLfloat>(c.g),
				static_cast<GLfloat>(c.b), static_cast<GLfloat>(c.a)});
		}
	}

	vertexBufferID = uploadArray(positions);
	texCoordBufferID = uploadArray(texCoords);
	normalBufferID = uploadArray(normals);
	tangentBufferID = uploadArray(tangents);
	colorBufferID = uploadArray(colors);
	// Leaves no array buffer bound, so later vertex-array calls that pass client pointers are not
	// read as offsets into the last buffer uploaded.
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);

	// Three floats per position, so two triangles give 18 floats and a count of 6.
	vertexCount = static_cast<int>(positions.size() / 3);
}

OpenGLVertexBuffer::~OpenGLVertexBuffer() {
	GLuint names[5] = {vertexBufferID, texCoordBufferID, normalBufferID, colorBufferID, tangentBufferID};
	glDeleteBuffersARB(5, names);
}

} // namespace Kestrune
