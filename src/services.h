// The services with one instance that main builds and hands to the quick-pick logic.
#pragma once

class Screen;
class PrintStatements;
class LineInput;
class Channels;
class RandomGenerator;

struct Services {
  Screen& screen;
  PrintStatements& print;
  LineInput& input;
  Channels& channels;
  RandomGenerator& random;
};
