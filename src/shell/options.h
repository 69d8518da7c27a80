// The engine's options in the interface's settings dialog: the "feature option" lines that offer
// them and the "option NAME=VALUE" command that sets them.
#pragma once

// operations
void PrintOptionFeatures();
void SetOption(const char *line);
