#pragma once

namespace qe
{

// Registers every class of the quest layer in its family's factory. Called once
// at start-up after the engine's registrations, and by test fixtures;
// idempotent (the first registration of a name wins).
void RegisterQuestClasses();

} // namespace qe
