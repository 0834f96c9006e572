// The capacity of a console build: the largest number of objects or variables a
// matrix holds, fixed when the program is built.
#pragma once

constexpr int mdim = MDIM;
