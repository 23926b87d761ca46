// The program's resources (upgrade.rc), shared by the resource script and
// the code that loads them.
#pragma once

#define IDI_UPGRADE 1 // the program's icon; Windows shows the first one for the file
#define IDB_HEADER 101 // Image1, the header's 45 x 45 emblem
#define IDB_SIDE 102 // Image2, the side picture at the body's 248 x 260
