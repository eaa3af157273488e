#pragma once

// The developer-menu page of the follow camera's developer switches: each item turns its
// switch over when activated.

class MenuGroup;

// Built once; later calls give the same page.
MenuGroup* BuildFollowCameraMenu();
