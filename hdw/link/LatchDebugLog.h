// Developer log of the latch images: numbered lines and one table line per dump of latch
// images L1, L2 and the interface mode, in the file "C:\latch-dbg" of the working directory.
#pragma once

class InterfaceHdw;

void reg_dbg_start();
void reg_dbg_stop();
void reg_dbg_init();
void reg_dbg_done();
void reg_dbg_write_header();
void reg_dbg_log(const char* text);
void reg_dbg_message(const char* text);
void reg_dbg_dump(InterfaceHdw* hdw);
