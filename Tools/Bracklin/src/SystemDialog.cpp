/*
 * Passes an alert to the toolkit's dialog backend or, without one, writes out the text alone; null
 * strings read as empty.
 */
#include "SystemDialog.h"

#include "FileDialog.h"

void SystemDialog::ShowAlertDialog(const char* title, const char* text)
{
    if (!text) text = "";
    if (VCtrl::IDialogBackend* backend = VCtrl::FileDialog::GetBackend())
        backend->ShowAlert(title ? title : "", text, {VFoundation::SString("OK")});
    else
        VCtrl::FileDialog::WriteUnshownText(text);
}
