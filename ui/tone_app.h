// The application object: starts the task and makes the one main window.
#pragma once

#include "platform/framework.h"

class ToneApp : public Application {
 public:
  ToneApp(int& argc, char** argv);

 protected:
  void InitMainWindow() override;
};
