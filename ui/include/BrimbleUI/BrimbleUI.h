#pragma once

// Everything a program uses of the skin UI library BrimbleUI.

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleContainer.h"
#include "BrimbleUI/BrimbleControls.h"
#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimbleMessages.h"
#include "BrimbleUI/BrimblePopups.h"
#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleTypes.h"
#include "BrimbleUI/BrimbleWindow.h"
