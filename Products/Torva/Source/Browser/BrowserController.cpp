#include "BrowserController.h"

V_IMPLEMENT_CLASS(BrowserController, VFoundation::VObject)

BrowserController::BrowserController() : VObject(TheClass()) {}

BrowserController::~BrowserController() = default;
