#pragma once

#include <cstddef>

namespace Kestrune {
class Entity;
}

// Deferred deletion for game objects that end themselves inside the update walk (sprites that
// expire or finish their animation, spawners that are used up). Such an object unlinks itself
// from its parent and queues itself here; the application flushes the queue once the frame's
// update walk is over, and before a level is torn down.

/// Queues entity (which must already be unlinked from its parent) for deletion through its
/// virtual destructor at the next flushDeletions(). Queuing the same entity twice deletes it
/// once; null is ignored. Nothing may use the entity after the flush.
void deleteLater(Kestrune::Entity *entity);

/// Deletes everything queued, in queue order. Objects queued by those destructors are deleted
/// in the same flush.
/// @warning Not callable from inside an entity's Update or a contact listener.
void flushDeletions();

/// True while entity is queued and not yet deleted.
bool isDeleteLaterPending(const Kestrune::Entity *entity);

/// The number of objects queued and not yet deleted.
size_t pendingDeletions();
