#pragma once

namespace velquist {

// DLLs loaded at run time come from System32 only, never from the program's folder or the current folder (the
// downloaded copy runs from the temporary folder). Called first thing at start.
void SearchSystemDllsOnly();

} // namespace velquist
