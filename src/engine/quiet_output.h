// Standard output sent nowhere for a while and back: the start-up and set-up chatter of the
// bench and the tools goes to the null device while their results reach the console.
#pragma once

// operations
int SendOutputNowhere();
void SendOutputToConsole(int console);
