// Registers every page and hosted view that has shipped with the main
// window's page table and hosts. Called once by main before the window exists.
#pragma once

namespace tolvane::AllPages {
void registerAll();
} // namespace tolvane::AllPages
