#include "quarnAppMain.h"

int main(int argc, char** argv) { return runQuarnApp(argc, argv); }
