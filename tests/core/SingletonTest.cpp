/*
 * Checks cSingleton's registration: a derived object registers itself when constructed and clears
 * the pointer when destroyed. Asking for the reference with no instance, or constructing a second
 * instance, must fail the assertions whose text the death tests match.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

namespace {
class Manager : public cSingleton<Manager>
{
};
} // namespace

TEST(Singleton, RegistersAndReleasesTheInstance)
{
    EXPECT_EQ(Manager::GetSingletonPtr(), nullptr);
    {
        Manager manager;
        EXPECT_EQ(Manager::GetSingletonPtr(), &manager);
        EXPECT_EQ(&Manager::GetSingleton(), &manager);
    }
    EXPECT_EQ(Manager::GetSingletonPtr(), nullptr);
}

TEST(SingletonDeathTest, SecondInstanceAndMissingInstanceAssert)
{
    EXPECT_DEATH(Manager::GetSingleton(), "ms_Singleton");
    EXPECT_DEATH(
        {
            Manager first;
            Manager second;
        },
        "!ms_Singleton");
}
