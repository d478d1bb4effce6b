// defcheck: checks the definition file at its fixed place. Takes no arguments.
#include "defcheck.h"

int main() { return runDefCheck(defCheckPath); }
