// The texts the questions and headings of a pass share with the printed manual.
#pragma once

inline constexpr char kProgramNameText[] = "PROGRAM NAME: NUMORA v1.02";
inline constexpr char kDescriptionText[] = "DISCRIPTION: Made for Illinois lotto. That has 6 numbers from 1 to 54";
inline constexpr char kOtherStatesText[] = "will also work for state that has 6 numbers from 1 to 54";

inline constexpr char kCountPrompt[] = " How many quick pick numbers do you want ";
inline constexpr char kPrinterPrompt[] = " Do you want a print out of theses on numbers to printer Y or N";
inline constexpr char kSeeNumbersPrompt[] = " Do you want to see the numbers Y or N ";
inline constexpr char kStatsPrompt[] = " Do you want to see the stats on the numbers Y or N ";
inline constexpr char kStatsHeading[] = " Here are the stats on each number 1 to 54 ";
inline constexpr char kStatsRule[] = "============================================================";
inline constexpr char kMostPickedPrompt[] = " Do you want to see the 6 most picked numbers Y or N ";
inline constexpr char kMostPickedHeading[] = " The 6 Most picked numbers from this run ";

// The printer as the program opens it: port 1 with the raw option.
inline constexpr char kPrinterName[] = "lpt1:bin";
