/*
 * Holds a resource's type, fixed at construction, and a name and path that can be set later; the
 * getters return references to the stored strings.
 */
#include "KesResource.h"

namespace Kestrune {

Resource::Resource(int type) : resourceType(type) {}

Resource::~Resource() {}

int Resource::getResourceType() const { return resourceType; }

const String &Resource::getResourceName() const { return resourceName; }

void Resource::setResourceName(const String &name) { resourceName = name; }

const String &Resource::getResourcePath() const { return resourcePath; }

void Resource::setResourcePath(const String &path) { resourcePath = path; }

} // namespace Kestrune
