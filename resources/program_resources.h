// Makes the program's pictures, icon and dialog template known by name.
#pragma once

// Registers the bitmaps "WAVE", "SINE" and "SQUARE", the icon "ORVANTA_2"
// and the dialog template "INFO". Call once before the main window is made.
void RegisterProgramResources();
