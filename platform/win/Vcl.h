// Everything of the form/control layer at once.
#pragma once

#include "Controls.h"
#include "Dialogs.h"
#include "FormResource.h"
#include "Forms.h"
#include "IniFiles.h"
#include "SysUtilsWin.h"
