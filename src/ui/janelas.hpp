#pragma once
// Connects the main window to the windows it opens and to the update flow
// with its dialogs. Kept apart from the frame so that the frame can be
// exercised with stand-ins.

namespace quenvar {

class TFormPrincipal;

void LigarJanelas(TFormPrincipal& principal);

}  // namespace quenvar
