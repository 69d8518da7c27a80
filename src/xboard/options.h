// The engine's options in the interface's settings dialog: the "feature option" lines that offer
// them and the "option NAME=VALUE" command that sets them, with the values the user chose.
#pragma once

// includes
#include <cstddef>

// operations
void PrintOptionFeatures();
void SetOption(const char *line);
void ApplyChosenOptions();
void ForgetChosenOptions();
void PrintStyleFeature();
bool SetStyleOption(const char *text, size_t nameLength, size_t length);
