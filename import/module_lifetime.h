// Keeping the plug-in's code mapped while its own threads may run it.
#pragma once

namespace pl {

// Called before starting a thread that runs our code. On Windows it pins the
// DLL for the rest of the process: Windows unloads a DLL with its loader lock
// held, and a thread cannot end while another thread holds that lock, so
// FreeLibrary could neither wait for such a thread (it would hang) nor skip
// the wait (the thread would run unmapped code). Hosts that deinitialise the
// plug-in first still have every thread finished there. Elsewhere nothing is
// needed: unloading waits for the threads (see the loader and logo decoder).
// [any thread] Cheap after the first call.
void keepModuleLoadedForThreads();

}  // namespace pl
