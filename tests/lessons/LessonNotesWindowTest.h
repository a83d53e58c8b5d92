/*
 * Declares the Qt Test fixture for LessonNotesWindow, with paired _data slots that feed rows to
 * the test slot of the same name. Each test gets a fresh temporary directory, program state and
 * scripted prompter, held in the three owned members. The helpers resolve paths from those
 * members: the temporary root, the textbook root and the books database named in the state.
 */
#pragma once

#include "BooksDatabase.h"
#include "ProgramState.h"
#include "ScriptedPrompter.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class LessonNotesWindow;
class QMenu;
class QTreeWidgetItem;

class LessonNotesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and cleanup after each one, so no test sees
    // another test's files or state.
    void init();
    void cleanup();

    void firstOpeningCreatesTheBooksDatabase();
    void newSystem_data();
    void newSystem();
    void itemNames_data();
    void itemNames();
    void buildingAndReopeningTheTree();
    void contextMenu_data();
    void contextMenu();
    void deleteItem_data();
    void deleteItem();
    void renameMovesTheDirectory();
    void aDirectoryThatCannotBeMadeOrMovedRefusesTheCommand_data();
    void aDirectoryThatCannotBeMadeOrMovedRefusesTheCommand();
    void hiddenFilesAreListed();
    void titleItemIsNeitherDeletedNorRenamed_data();
    void titleItemIsNeitherDeletedNorRenamed();
    void damagedTreeDeletesNothingOutside_data();
    void damagedTreeDeletesNothingOutside();
    void clearAsksFirst_data();
    void clearAsksFirst();

    void savingNotes_data();
    void savingNotes();
    void equalItemTextsShareNotes();
    void savingBeforeSelectingStoresNothing();
    void unsavedNotesAreAskedAbout_data();
    void unsavedNotesAreAskedAbout();
    void importResource_data();
    void importResource();
    void revealListedFile_data();
    void revealListedFile();

private:
    // Root reads m_dir, so it and every helper built on it need init to have run first.
    QString Root() const { return m_dir->path(); }
    QString TextbookRoot() const { return m_state->paths.textbookDirectory; }
    // SystemPath("数学/第一章") gives TextbookRoot() + "/数学/第一章"; the relative part is joined as given,
    // with no check.
    QString SystemPath(const QString& relative) const { return TextbookRoot() + u'/' + relative; }
    // Each call builds a new BooksDatabase on the path held in m_state.
    BooksDatabase Books() const { return BooksDatabase(m_state->paths.booksDatabase); }
    // A system stored with its tree rows ("text|parent|image"), and a directory for each item.
    void StoreSystem(const QString& name, const QStringList& rows);
    std::unique_ptr<LessonNotesWindow> Open();
    QMenu* RightClick(LessonNotesWindow& window, QTreeWidgetItem* item);
    void Command(LessonNotesWindow& window, int treeIndex, const QString& action);
    // Rows of a table as "field|field|...", in stored order.
    QStringList StoredRows(const QString& table) const;

    // All three members are owned here and rebuilt per test; the other paths point into m_dir's
    // directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProgramState> m_state;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};
