/*
 * A skeleton bone entity: it keeps a parent link, a list of child bones, and bone, rest and base
 * matrices. The full matrices are built by walking up the parent chain. It draws a small box for
 * viewing, and can carry a billboard label with its name as a child entity. setParentBone and
 * addChildBone are separate calls: neither updates the other side of the link.
 */
#include "KesBone.h"

#include "KesCoreServices.h"
#include "KesMesh.h"
#include "KesRenderer.h"
#include "KesSceneLabel.h"

namespace Kestrune {

Bone::Bone(const String &boneName)
	: parentBoneId(-1), boneName(boneName), parentBone(nullptr), boneMesh(new Mesh(Mesh::MESH_QUADS)),
	  boneLabel(nullptr) {
	// Off so the box shows through the model it sits in.
	depthTest = false;
	boneMesh->createBox(0.2, 0.2, 0.2);
}

Bone::~Bone() {
	// Removed from the children before deletion so the entity doesn't keep a pointer to it.
	if (boneLabel) {
		removeChild(boneLabel);
		delete boneLabel;
	}
	delete boneMesh;
}

void Bone::Render() {
	Renderer *target = renderer ? renderer : CoreServices::getInstance()->getRenderer();
	if (!target)
		return;
	target->setTexture(nullptr);
	target->pushDataArrayForMesh(boneMesh, RenderDataArray::ARRAY_POSITIONS);
	target->pushDataArrayForMesh(boneMesh, RenderDataArray::ARRAY_TEXCOORDS);
	target->pushDataArrayForMesh(boneMesh, RenderDataArray::ARRAY_NORMALS);
	target->drawArrays(boneMesh->getMeshType());
}

bool Bone::hasAncestor(const Bone *bone) const {
	for (const Bone *walk = parentBone; walk; walk = walk->parentBone) {
		if (walk == bone)
			return true;
	}
	return false;
}

bool Bone::setParentBone(Bone *bone) {
	// Refuses a link that would close a loop: if B is A's child, B->setParentBone(A) is fine but
	// A->setParentBone(B) returns false. Null makes the bone a root.
	if (bone && (bone == this || bone->hasAncestor(this)))
		return false;
	parentBone = bone;
	return true;
}

void Bone::addChildBone(Bone *bone) {
	childBones.push_back(bone);
}

Bone *Bone::getChildBone(unsigned int index) const {
	if (childBones.empty())
		return nullptr;
	// An index past the end gives the last child, not null.
	if (index >= childBones.size())
		return childBones.back();
	return childBones[index];
}

Matrix4 Bone::getBoneMatrix() const {
	Matrix4 result = boneMatrix;
	// The bone's own matrix first, then each ancestor's outward to the root; getFullRestMatrix and
	// getFullBaseMatrix compose the same way.
	for (const Bone *walk = parentBone; walk; walk = walk->parentBone)
		result = result * walk->boneMatrix;
	return result;
}

Matrix4 Bone::getFinalMatrix() const {
	return getBoneMatrix();
}

Matrix4 Bone::getFullRestMatrix() const {
	Matrix4 result = restMatrix;
	for (const Bone *walk = parentBone; walk; walk = walk->parentBone)
		result = result * walk->restMatrix;
	return result;
}

Matrix4 Bone::getFullBaseMatrix() const {
	Matrix4 result = baseMatrix;
	for (const Bone *walk = parentBone; walk; walk = walk->parentBone)
		result = result * walk->baseMatrix;
	return result;
}

Matrix4 Bone::getParentRestMatrix() const {
	if (!parentBone)
		return Matrix4();
	return parentBone->getFullRestMatrix();
}

// A second call replaces the old label; size is truncated to whole units.
void Bone::enableBoneLabel(const String &fontName, double size, double scale, Color color) {
	if (boneLabel) {
		removeChild(boneLabel);
		delete boneLabel;
	}
	boneLabel = new SceneLabel(fontName, boneName, static_cast<int>(size), scale, 0, false);
	boneLabel->setColor(color);
	boneLabel->billboardMode = true;
	boneLabel->depthTest = false;
	addChild(boneLabel);
}

} // namespace Kestrune
