#pragma once
// Whether the screen is a palette display (256 colours or fewer). Pictures that bring colours of
// their own then share one fixed palette instead of fighting over the system's.

namespace tessel {

// False until the start-up probe has run.
bool PaletteDisplay();
// The start-up probe: looks at the screen's bits per pixel times its planes.
void ProbePaletteDisplay();

}  // namespace tessel
