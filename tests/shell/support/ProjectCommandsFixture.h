#pragma once

// The project commands over a document and a working folder of their own, with the dialogs
// scripted: each message is recorded and answered from m_answers (its default button once they
// run out). The file dialog is left to each test, which scripts it as it needs.

#include "projectfiles/XMLTestSupport.h"
#include "shell/ProjectCommands.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// The buttons of the question asked before the document is replaced.
constexpr int kSave = 0;
constexpr int kCancel = 1;
constexpr int kDiscard = 2;

// Records each message and answers it from answers (its default button once they run out).
inline ProjectCommands::MessagePresenter ScriptedMessages(
    std::vector<ProjectMessage>& messages, std::deque<int>& answers)
{
    return [&messages, &answers](QWidget*, const ProjectMessage& message) {
        messages.push_back(message);
        if (answers.empty())
            return message.defaultButton;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    };
}

class ProjectCommandsFixture : public ::testing::Test
{
protected:
    // Makes m_commands on m_document; the window titles they set land in m_title.
    void MakeCommands()
    {
        m_commands = std::make_unique<ProjectCommands>(
            &m_window, [this](const QString& title) { m_title = title; });
        m_commands->setDocument(&m_document.model());
        m_commands->setSceneContentTest([this] { return m_commands->hasDocumentContent(); });
        m_commands->setMessagePresenter(ScriptedMessages(m_messages, m_answers));
    }

    XMLTest::Workspace m_space;
    XMLTest::Document m_document;
    QWidget m_window;
    std::unique_ptr<ProjectCommands> m_commands;
    QString m_title;
    std::vector<ProjectMessage> m_messages;
    std::deque<int> m_answers;
    QString m_fileAnswer;
};
