// The services with one instance that main builds and hands to the quick-pick logic and the ending.
#pragma once

class Screen;
class ScreenOutput;
class PrintStatements;
class LineInput;
class Channels;
class RandomGenerator;
class KeySource;
class OutsideEndWatch;
class Clock;

struct Services {
  Screen& screen;        // the screen model: display mode, colours, clearing
  ScreenOutput& output;  // screen output: the TextViewport, the report, the refresh
  PrintStatements& print;
  LineInput& input;
  Channels& channels;
  RandomGenerator& random;
  KeySource& keys;  // the keyboard, or redirected standard input
  Clock& clock;     // the local wall clock and the pause
  // The keyboard looked at for the break during long work between two questions (the set loop), with the
  // ends asked for from outside (console/outside_end.h); it keeps every other key for the next answer and
  // never reads redirected input.
  OutsideEndWatch& break_watch;
};
