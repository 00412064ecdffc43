#include "KesScreen.h"

#include "KesCore.h"
#include "KesCoreServices.h"
#include "KesInputEvent.h"
#include "KesLogger.h"
#include "KesMaterial.h"
#include "KesRenderer.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesScreenManager.h"
#include "KesShaderBinding.h"
#include "KesTexture.h"

#include <cmath>

namespace Kestrune {

Screen::Screen()
	: EventDispatcher(),
	  enabled(true),
	  updatesWhenDrawn(true),
	  touchesAsMouse(false),
	  normalizedCoordinates(false),
	  normalizedHeight(1.0),
	  renderer(nullptr),
	  filterMaterial(nullptr),
	  sceneTexture(nullptr),
	  filterEnabled(false) {
	rootEntity.processInputEvents = true;
	rootEntity.snapToPixels = false;
	rootEntity.setPositionMode(ScreenEntity::POSITION_TOPLEFT);
	rootEntity.setPosition(0.0, 0.0);

	CoreServices *services = CoreServices::getInstance();
	if (ScreenManager *manager = services->getScreenManager())
		manager->addScreen(this);
	else
		renderer = services->getRenderer();
	rootEntity.setRenderer(renderer);
	rootEntity.setDefaultScreenOptions(false);
}

Screen::~Screen() {
	// Services deleted before their screens are not brought back to life here.
	if (CoreServices::hasInstance()) {
		if (ScreenManager *manager = CoreServices::getInstance()->getScreenManager())
			manager->removeScreen(this);
	}
	for (ShaderBinding *binding : filterBindings)
		delete binding;
	filterBindings.clear();
	delete sceneTexture;
	sceneTexture = nullptr;
	if (ownsEntities) {
		std::vector<Entity *> owned;
		owned.swap(rootEntity.children);
		rootEntity.childrenChanged();
		for (Entity *entity : owned)
			delete entity;
		return;
	}
	// The entities are not touched: they may already be gone, and those still alive keep a
	// parent link to the destroyed root until they are added elsewhere.
}

void Screen::addChild(ScreenEntity *newEntity) {
	rootEntity.addChild(newEntity);
}

void Screen::addEntity(ScreenEntity *newEntity) {
	rootEntity.addChild(newEntity);
}

void Screen::removeChild(ScreenEntity *entityToRemove) {
	rootEntity.removeChild(entityToRemove);
}

void Screen::setNormalizedCoordinates(bool newVal, double height) {
	normalizedCoordinates = newVal;
	normalizedHeight = height;
}

// Camera

void Screen::setCameraPosition(double x, double y) {
	cameraPosition.set(x, y);
}

void Screen::setCameraPivot(double x, double y) {
	cameraPivot.set(x, y);
}

void Screen::setCameraZoom(double zoom) {
	if (zoom > 0.0 && std::isfinite(zoom))
		cameraZoom = zoom;
}

void Screen::setCameraRotation(double degrees) {
	if (std::isfinite(degrees))
		cameraRotation = degrees;
}

bool Screen::cameraMoves() const {
	return cameraZoom != 1.0 || cameraRotation != 0.0 || cameraPosition.x != cameraPivot.x ||
		cameraPosition.y != cameraPivot.y;
}

Matrix4 Screen::getCameraMatrix() const {
	// window = pivot + zoom · R · (point − position), with R turning clockwise on a y-down window.
	const double radians = cameraRotation * 3.14159265358979323846 / 180.0;
	const double c = cameraZoom * std::cos(radians);
	const double s = cameraZoom * std::sin(radians);
	Matrix4 m;
	m.m[0][0] = c;
	m.m[0][1] = s;
	m.m[1][0] = -s;
	m.m[1][1] = c;
	m.m[3][0] = cameraPivot.x - (c * cameraPosition.x - s * cameraPosition.y);
	m.m[3][1] = cameraPivot.y - (s * cameraPosition.x + c * cameraPosition.y);
	return m;
}

Vector2 Screen::windowToScreen(Vector2 windowPoint) const {
	if (!cameraMoves())
		return windowPoint;
	const double radians = cameraRotation * 3.14159265358979323846 / 180.0;
	const double c = std::cos(radians) / cameraZoom;
	const double s = std::sin(radians) / cameraZoom;
	const double dx = windowPoint.x - cameraPivot.x;
	const double dy = windowPoint.y - cameraPivot.y;
	return Vector2(cameraPosition.x + c * dx + s * dy, cameraPosition.y - s * dx + c * dy);
}

Vector2 Screen::screenToWindow(Vector2 screenPoint) const {
	if (!cameraMoves())
		return screenPoint;
	const Vector3 p = getCameraMatrix().transformPoint(Vector3(screenPoint.x, screenPoint.y, 0.0));
	return Vector2(p.x, p.y);
}

void Screen::Render() {
	if (updatesWhenDrawn)
		Update();
	if (!renderer)
		return;
	renderer->loadIdentity();
	renderer->translate2D(screenOffset.x, screenOffset.y);
	if (cameraMoves())
		renderer->multModelviewMatrix(getCameraMatrix());
	if (updatesWhenDrawn)
		rootEntity.doUpdates();
	rootEntity.updateEntityMatrix();
	rootEntity.transformAndRender();
	renderer->flushDrawing();
}

void Screen::step() {
	Update();
	rootEntity.doUpdates();
	rootEntity.updateEntityMatrix();
}

// Screen shader

void Screen::setScreenShader(const String &materialName) {
	CoreServices *services = CoreServices::getInstance();
	ResourceManager *resources = services->getResourceManager();
	Resource *resource = resources ? resources->getResource(Resource::RESOURCE_MATERIAL, materialName) : nullptr;
	filterMaterial = dynamic_cast<Material *>(resource);
	if (!filterMaterial && resources)
		Logger::warning("Screen shader %s: no such material", materialName.c_str());
	if (!filterMaterial || filterMaterial->getNumShaders() == 0 || !renderer)
		return;

	if (!sceneTexture) {
		int width = renderer->getXRes();
		int height = renderer->getYRes();
		if (Core *core = services->getCore()) {
			width = static_cast<int>(core->getXRes());
			height = static_cast<int>(core->getYRes());
		}
		renderer->createRenderTextures(&sceneTexture, nullptr, width, height, filterMaterial->fp16RenderTargets);
	}

	unsigned int failedPass = 0;
	std::vector<ShaderBinding *> bindings = filterMaterial->createPassBindings(&failedPass);
	if (bindings.empty()) {
		Logger::error("Screen shader %s: pass %u has no shader", materialName.c_str(), failedPass);
		filterMaterial = nullptr;
		return;
	}
	bindings[0]->addTexture("screenColorBuffer", sceneTexture);
	// The passes index the bindings by position, so a new material replaces the bindings of
	// the previous one rather than appending after them.
	for (ShaderBinding *binding : filterBindings)
		delete binding;
	filterBindings.swap(bindings);
	filterEnabled = true;
}

void Screen::clearScreenShader() {
	if (filterEnabled) {
		filterEnabled = false;
		filterMaterial = nullptr;
	}
}

void Screen::fitFilterTargets() {
	const int width = renderer->getXRes();
	const int height = renderer->getYRes();
	if (width <= 0 || height <= 0)
		return;
	if (sceneTexture && (sceneTexture->getWidth() != width || sceneTexture->getHeight() != height))
		renderer->resizeRenderTexture(sceneTexture, width, height);
	filterMaterial->fitRenderTargets(renderer, width, height);
}

namespace {

/// Whether anything below the entity can draw: an enabled child that is visible, or whose
/// children are drawn while it is hidden. The entity's own Render is not counted.
bool treeMayDraw(const Entity &entity) {
	if (!entity.enabled)
		return false;
	for (unsigned int i = 0; i < entity.getNumChildren(); i++) {
		const Entity *child = entity.getChildAtIndex(i);
		if (!child->enabled)
			continue;
		if (child->visible)
			return true;
		if (!child->visibilityAffectsChildren && treeMayDraw(*child))
			return true;
	}
	return false;
}

} // namespace

void Screen::drawFilter() {
	if (!filterMaterial || !renderer)
		return;
	fitFilterTargets();

	const bool shortcuts = renderer->hasFrameShortcuts();
	// A tree without an enabled, visible entity draws nothing: its picture is not even bound
	// and cleared (a window-sized clear and store for the rasteriser), as its passes are skipped.
	if (shortcuts && skipEmptyFilter && !updatesWhenDrawn && !treeMayDraw(rootEntity))
		return;
	unsigned int passes = filterMaterial->getNumShaders();
	// One pass over a picture of the window's size: the screen quad samples every texel at its
	// centre, where nearest filtering gives what linear filtering gives, for less work.
	const bool texelCentres = shortcuts && passes == 1 && sceneTexture &&
		sceneTexture->getWidth() == renderer->getXRes() && sceneTexture->getHeight() == renderer->getYRes();
	// Such a pass over a picture that stays transparent where nothing was drawn (cleared to a
	// colour of alpha 0) changes only the pixels drawn into: it runs over the tiles the tree's
	// drawing touched.
	const bool covered = texelCentres && skipEmptyFilter && renderer->clearColor.a == 0.0;

	const unsigned int drawsBefore = renderer->getDrawCallCount();
	if (covered)
		renderer->beginCoverage();
	renderer->bindFrameBufferTexture(sceneTexture);
	Render();
	renderer->unbindFramebuffers();
	if (covered)
		renderer->endCoverage();
	if (shortcuts && skipEmptyFilter && renderer->getDrawCallCount() == drawsBefore)
		return;

	renderer->setTextureFiltering(sceneTexture, texelCentres ? Renderer::FILTER_NEAREST : Renderer::FILTER_LINEAR);
	for (unsigned int i = 0; i < passes && i < filterBindings.size(); i++) {
		renderer->applyMaterial(filterMaterial, filterBindings[i], i);
		if (i == passes - 1) {
			renderer->loadIdentity();
			if (covered)
				renderer->drawCoveredScreenQuad();
			else
				renderer->drawScreenQuad(renderer->getXRes(), renderer->getYRes());
		} else if (ShaderBinding *materialBinding = filterMaterial->getShaderBinding(i)) {
			for (unsigned int j = 0; j < materialBinding->getNumOutTargetBindings(); j++) {
				RenderTargetBinding *target = materialBinding->getOutTargetBinding(j);
				if (!target || !target->texture)
					continue;
				renderer->bindFrameBufferTexture(target->texture);
				renderer->drawScreenQuad(target->width, target->height);
				renderer->unbindFramebuffers();
			}
		}
		renderer->clearShader();
		renderer->loadIdentity();
		renderer->setOrthoMode(0, 0, false);
	}
}

// Input

void Screen::handleInputEvent(InputEvent *event) {
	if (!event)
		return;
	const Vector2 noAdjust(0.0, 0.0);
	// The tree point under the mouse: the camera undone.
	const Vector2 at = windowToScreen(event->position);
	switch (event->getEventCode()) {
	case InputEvent::EVENT_MOUSEDOWN:
		rootEntity._onMouseDown(at.x, at.y, event->buttonCode, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEUP:
		rootEntity._onMouseUp(at.x, at.y, event->buttonCode, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEMOVE:
		rootEntity._onMouseMove(at.x, at.y, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEWHEEL_UP:
		rootEntity._onMouseWheelUp(at.x, at.y, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEWHEEL_DOWN:
		rootEntity._onMouseWheelDown(at.x, at.y, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_KEYDOWN:
		rootEntity._onKeyDown(event->keyCode, event->character);
		break;
	case InputEvent::EVENT_KEYUP:
		rootEntity._onKeyUp(event->keyCode, event->character);
		break;
	case InputEvent::EVENT_TOUCHES_BEGAN:
		if (touchesAsMouse) {
			for (const TouchInfo &touch : event->touchList) {
				const Vector2 touchAt = windowToScreen(touch.location);
				rootEntity._onMouseDown(touchAt.x, touchAt.y, 0, event->ticks, noAdjust);
			}
		}
		break;
	default:
		break;
	}
}

} // namespace Kestrune
