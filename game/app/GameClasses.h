#pragma once

// Registers every class of the game in its family's factory (the splash kinds
// "image" and "video"). Called once at start-up after the quest layer's
// registrations, and by test fixtures; idempotent (the first registration of a
// name wins).
void RegisterGameClasses();
