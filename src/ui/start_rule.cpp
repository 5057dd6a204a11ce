/*
 * Works out one flag from both check boxes and gives it to button and menu item alike.
 */
#include "ui/start_rule.h"

#include "ui/frm_main.h"

namespace Code {

void UpdateStartEnabled(frmMain& form) {
    const bool enabled = !(form.chkCrop.Value() == 0 && form.chkSkip.Value() == 0);
    form.cmdStart.SetEnabled(enabled);
    form.mnuStart.SetEnabled(enabled);
}

}  // namespace Code
