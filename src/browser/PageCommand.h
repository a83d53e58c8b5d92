#pragma once

// What a page command of the record grid asks for; Jump goes to the page number typed.
enum class PageCommand
{
    First,
    Previous,
    Next,
    Last,
    Jump,
};
