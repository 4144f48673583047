#pragma once
// For tests only: the ready flag that UWindowManager::registerCommands sets
// for good, so that a test of the manager before registration can put the
// flag back as it found it. Answers the previous value.
bool swapWindowManagerReady (bool newReady);
