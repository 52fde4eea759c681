#pragma once

// Registers every puzzle room class by its room.ini [Room] "Class" (default and
// clone creators). Called by RegisterGameClasses; the first registration of a
// name wins.
void RegisterMinigameClasses();
