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

void Screen::Render() {
	if (updatesWhenDrawn)
		Update();
	if (!renderer)
		return;
	renderer->loadIdentity();
	renderer->translate2D(screenOffset.x, screenOffset.y);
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

void Screen::drawFilter() {
	if (!filterMaterial || !renderer)
		return;

	renderer->bindFrameBufferTexture(sceneTexture);
	Render();
	renderer->unbindFramebuffers();

	unsigned int passes = filterMaterial->getNumShaders();
	for (unsigned int i = 0; i < passes && i < filterBindings.size(); i++) {
		renderer->applyMaterial(filterMaterial, filterBindings[i], i);
		if (i == passes - 1) {
			renderer->loadIdentity();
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
	switch (event->getEventCode()) {
	case InputEvent::EVENT_MOUSEDOWN:
		rootEntity._onMouseDown(event->position.x, event->position.y, event->buttonCode, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEUP:
		rootEntity._onMouseUp(event->position.x, event->position.y, event->buttonCode, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEMOVE:
		rootEntity._onMouseMove(event->position.x, event->position.y, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEWHEEL_UP:
		rootEntity._onMouseWheelUp(event->position.x, event->position.y, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_MOUSEWHEEL_DOWN:
		rootEntity._onMouseWheelDown(event->position.x, event->position.y, event->ticks, noAdjust);
		break;
	case InputEvent::EVENT_KEYDOWN:
		rootEntity._onKeyDown(event->keyCode, event->character);
		break;
	case InputEvent::EVENT_KEYUP:
		rootEntity._onKeyUp(event->keyCode, event->character);
		break;
	case InputEvent::EVENT_TOUCHES_BEGAN:
		if (touchesAsMouse) {
			for (const TouchInfo &touch : event->touchList)
				rootEntity._onMouseDown(touch.location.x, touch.location.y, 0, event->ticks, noAdjust);
		}
		break;
	default:
		break;
	}
}

} // namespace Kestrune
