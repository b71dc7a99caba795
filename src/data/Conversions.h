#pragma once
// Small conversions for the panels' records and the engine's waits, and the scrambling of stored
// location passwords.

// Packed BCD of 0..99: tens in the high nibble, units in the low nibble (59 -> 0x59).
unsigned char BinToBcd(unsigned char value);
// High nibble * 10 + low nibble (0x23 -> 23).
int BcdToBin(unsigned char value);

// Scrambles or unscrambles, in place, the text in buffer (which holds length + 1 characters): each
// character before length and before the first 0 is XORed with the key byte of its position's parity,
// except a character equal to that key byte, which stays as it is, so that no character ever becomes 0
// and the text is never cut short. Then writes a 0 at position length. The same call does both ways.
void ScramblePassword(char* buffer, int length);

// Seconds as ticks of the 18.2 Hz clock that text waits count: seconds * 1675 / 92, truncated.
int SecondsToTicks(int seconds);
