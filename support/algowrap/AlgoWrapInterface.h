// What the control layer sees of an algorithm wrapper: algorithm creation and the five
// actions, each run once on the worker thread.
#pragma once

class GCAlgoWrapFktInterface {
public:
    virtual ~GCAlgoWrapFktInterface() = default;
    // Obtains the algorithm for the device record's number; non-zero on success.
    virtual int CreateAlgo() = 0;
    // Each runs the action to its end and sets the termination flag as its last write.
    virtual int Read() = 0;
    virtual int Verify() = 0;
    virtual int Program() = 0;
    virtual int Erase() = 0;
    virtual int Blank() = 0;
};
