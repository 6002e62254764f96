#pragma once
// pgview's program body.
//   pgview -regserver     writes the bus's service file for pgview, ends
//   pgview -unregserver   removes it, ends
//   pgview [-Embedding]   the program (also when the bus starts it)
// Switches take "-" or "/" and any case. Every start writes the service
// file again, so it names the program that ran last.
int RunPgviewProgram(int argc, char** argv);
