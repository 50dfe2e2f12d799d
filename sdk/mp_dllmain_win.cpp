// Entry point of a Windows module file that exports its own DllMain.
#include <windows.h>

namespace {
HMODULE moduleHandle = nullptr;
}

// Called by the Windows loader as the file is attached to and detached from
// a process (and for each thread); keeps the file's module handle.
extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        moduleHandle = instance;
    return TRUE;
}
