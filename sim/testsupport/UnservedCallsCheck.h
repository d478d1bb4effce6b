// The check that runs after every test of this executable: a call of a hardware-object
// operation that the object's class does not serve fails the test, unless its family's list
// says the call is meant.
#pragma once

// Takes the recorded calls and adds a failure for each that no family allows.
void ExpectOnlyAllowedUnservedCalls();
