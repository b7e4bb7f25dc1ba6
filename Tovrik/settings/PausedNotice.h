#pragma once

#include "Tovrik/settings/Form.h"

class Preferences;

// The notice at the top of every tab while the program is paused, with the button that resumes
// it; and, in the same place, the line that says changes cannot be saved while writing the
// settings file fails (a full disk). While neither holds it takes no room.
class PausedNotice : public FormSection
{
    Q_OBJECT
public:
    explicit PausedNotice(Preferences &preferences, QWidget *parent = nullptr);
};
