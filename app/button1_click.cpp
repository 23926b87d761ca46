#include "form1.h"

void TForm1::Button1Click()
{
    // Filled in by the connection and run-start work.
}
