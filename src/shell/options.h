// The engine's options in the interface's settings dialog: the "feature option" lines that offer
// them and the "option NAME=VALUE" command that sets them, with the values the user chose.
#pragma once

// operations
void PrintOptionFeatures();
void SetOption(const char *line);
void ApplyChosenOptions();
void ForgetChosenOptions();
