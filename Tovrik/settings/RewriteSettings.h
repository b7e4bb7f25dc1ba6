#pragma once

#include "Tovrik/settings/Form.h"

class MenuArrangementSections;
class Preferences;

// The Rewrite tab: the right Shift key's gestures, what a double tap corrects, and the styles of
// the hold menu.
class RewriteSettings : public Form
{
    Q_OBJECT
public:
    explicit RewriteSettings(Preferences &preferences, QWidget *parent = nullptr);

private:
    MenuArrangementSections *m_menu;
};
