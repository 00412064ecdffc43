#include "DeferredDelete.h"

#include "KesEntity.h"

#include <algorithm>
#include <vector>

namespace {

/// Not owned until flushed: each entry is deleted exactly once by flushDeletions.
std::vector<Kestrune::Entity *> &queue() {
	static std::vector<Kestrune::Entity *> pending;
	return pending;
}

} // namespace

void deleteLater(Kestrune::Entity *entity) {
	if (!entity)
		return;
	std::vector<Kestrune::Entity *> &pending = queue();
	if (std::find(pending.begin(), pending.end(), entity) == pending.end())
		pending.push_back(entity);
}

void flushDeletions() {
	std::vector<Kestrune::Entity *> &pending = queue();
	// A destructor may queue more objects: take the list each round until it stays empty.
	while (!pending.empty()) {
		std::vector<Kestrune::Entity *> batch;
		batch.swap(pending);
		for (Kestrune::Entity *entity : batch)
			delete entity;
	}
}

bool isDeleteLaterPending(const Kestrune::Entity *entity) {
	const std::vector<Kestrune::Entity *> &pending = queue();
	return std::find(pending.begin(), pending.end(), entity) != pending.end();
}

size_t pendingDeletions() {
	return queue().size();
}
