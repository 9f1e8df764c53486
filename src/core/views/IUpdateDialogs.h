#pragma once

#include "IApplicationWindows.h"
#include "IInstallSaveView.h"
#include "IProxyCredentialsView.h"
#include "ISaveFileView.h"

namespace velquist {

// The update's dialogs of one front end. Every call of these views is made on the GUI thread; a front end
// implements them as plain modal dialogs. Workers reach them through CGuiThreadViews, which posts each call
// to the GUI thread and waits for the answer.
class IUpdateDialogs : public IInstallSaveView,
                       public ISaveFileView,
                       public IProxyCredentialsView,
                       public IApplicationWindows { };

} // namespace velquist
