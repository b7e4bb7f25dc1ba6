#pragma once

#include "Tovrik/settings/Form.h"

class ExampleRow;
class MenuArrangementSections;
class Preferences;
class QComboBox;

// The Translate tab: the left Shift key's gestures, the two languages of a double tap with
// examples of what it does, and the languages of the hold menu.
class TranslateSettings : public Form
{
    Q_OBJECT
public:
    explicit TranslateSettings(Preferences &preferences, QWidget *parent = nullptr);

private:
    void showExamples();

    Preferences &m_preferences;
    QComboBox *m_primary;
    QComboBox *m_secondary;
    ExampleRow *m_examples[3];
    MenuArrangementSections *m_menu;
};
